/* The floor of a served page: a CGI that writes a page kept in a file, so
   that what it costs is the server's and the process start's share alone.
   PAGE_FILE is fixed when it is built. */
#include <fcntl.h>
#include <unistd.h>

int main(void) {
  static char page[1 << 22];
  int fd = open(PAGE_FILE, O_RDONLY);
  if (fd < 0) return 1;
  ssize_t size = 0, n;
  while (size < (ssize_t)sizeof page && (n = read(fd, page + size, sizeof page - size)) > 0) size += n;
  for (ssize_t done = 0; done < size && (n = write(1, page + done, size - done)) > 0;) done += n;
  return 0;
}

/* The floor of a served page: a CGI that writes a page kept in a file, so
   that what it costs is the server's and the process start's share alone.
   PAGE_FILE is fixed when it is built. Built with LINE_BY_LINE it hands the
   page over one CR LF line per write, as the program does, which tells the
   cost of those writes apart from the cost of reading the database. */
#include <fcntl.h>
#include <unistd.h>

static void write_all(const char* bytes, ssize_t size) {
  ssize_t n;
  for (ssize_t done = 0; done < size && (n = write(1, bytes + done, size - done)) > 0;) done += n;
}

int main(void) {
  static char page[1 << 22];
  int fd = open(PAGE_FILE, O_RDONLY);
  if (fd < 0) return 1;
  ssize_t size = 0, n;
  while (size < (ssize_t)sizeof page && (n = read(fd, page + size, sizeof page - size)) > 0) size += n;
#ifdef LINE_BY_LINE
  ssize_t start = 0;
  for (ssize_t i = 1; i < size; ++i) {
    if (page[i - 1] == '\r' && page[i] == '\n') {
      write_all(page + start, i + 1 - start);
      start = i + 1;
    }
  }
  write_all(page + start, size - start);
#else
  write_all(page, size);
#endif
  return 0;
}

/* Wall time of two programs run in turn, one run of each a pair, so that
 * load from elsewhere on the machine falls on both alike.
 *   paired_runs PAIRS PROGRAM_A PROGRAM_B
 * Each run: fork, execve with this process's environment, standard output a
 * pipe that this process drains, wait. Prints the median wall time of each
 * and the median of the pairs' ratios (A / B). */
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double RunOnce(const char* program) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) exit(2);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child < 0) exit(2);
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    char* argv[] = {(char*)program, NULL};
    execve(program, argv, environ);
    _exit(127);
  }
  close(pipe_ends[1]);
  char buffer[65536];
  while (read(pipe_ends[0], buffer, sizeof buffer) > 0) {
  }
  close(pipe_ends[0]);
  int status;
  waitpid(child, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) exit(3);
  return (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
}

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int count) {
  qsort(values, count, sizeof *values, Ascending);
  return values[count / 2];
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: paired_runs PAIRS PROGRAM_A PROGRAM_B\n");
    return 2;
  }
  int pairs = atoi(argv[1]);
  if (pairs < 1) return 2;
  double* a = malloc(sizeof(double) * pairs);
  double* b = malloc(sizeof(double) * pairs);
  double* ratio = malloc(sizeof(double) * pairs);
  for (int i = 0; i < 20; ++i) RunOnce(argv[2 + i % 2]); /* warm-up */
  for (int i = 0; i < pairs; ++i) {
    /* Which goes first changes from pair to pair. */
    if (i % 2 == 0) {
      a[i] = RunOnce(argv[2]);
      b[i] = RunOnce(argv[3]);
    } else {
      b[i] = RunOnce(argv[3]);
      a[i] = RunOnce(argv[2]);
    }
    ratio[i] = a[i] / b[i];
  }
  printf("median wall: %.1f us and %.1f us; median ratio of %d pairs %.3f\n", Median(a, pairs) * 1e6,
         Median(b, pairs) * 1e6, pairs, Median(ratio, pairs));
  return 0;
}

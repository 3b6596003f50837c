// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Starts each command (its argv between "--" separators) once a round, the
// order reversed every other round, with standard output on /dev/null, and
// prints "round command nanoseconds minor-faults" for each start:
//
//     launcher ROUNDS -- COMMAND... [-- COMMAND...]...
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char **environ;
int main(int argc, char **argv)
{
    long rounds = atol(argv[1]);
    char **commands[64];
    int count = 0;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            commands[count++] = &argv[i + 1];
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (long round = 0; round < rounds; round++) {
        for (int n = 0; n < count; n++) {
            int which = round % 2 ? count - 1 - n : n;
            struct timespec start, end;
            struct rusage usage;
            pid_t pid;
            int status;
            clock_gettime(CLOCK_MONOTONIC, &start);
            if (posix_spawn(&pid, commands[which][0], &actions, NULL, commands[which], environ) !=
                    0 ||
                wait4(pid, &status, 0, &usage) != pid) {
                perror(commands[which][0]);
                return 2;
            }
            clock_gettime(CLOCK_MONOTONIC, &end);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "%s: wait status %d\n", commands[which][0], status);
                return 2;
            }
            printf("%ld %d %lld %ld\n", round, which,
                   (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
                   usage.ru_minflt);
        }
    }
    return 0;
}

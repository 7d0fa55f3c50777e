/* The loop a user would write instead of running velmora, as a program of its own: bench_cli times it as
 * a process beside `velmora --apply` / `velmora --rules` over an identical folder.
 *
 *   ref_rename_loop FOLDER remove-spaces   every file whose name holds ' ' gets the name without them
 *   ref_rename_loop FOLDER shift           every fileNNNNNN.txt (6 digits) becomes file(NNNNNN+1).txt,
 *                                          highest number first, so that each new name is free
 *
 * The folder is listed with getdents64 into a large buffer, every rename is renameat2(RENAME_NOREPLACE)
 * relative to the folder's descriptor, and one line "FOLDER/old -> FOLDER/new" per renamed file goes to
 * standard output, as velmora writes it, so that both sides do the same work. Problems go to standard
 * error; the exit status is 1 when any rename failed, 2 for a wrong command line. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* One record of getdents64, as the kernel lays it out. */
struct entry64 {
    unsigned long long ino;
    long long off;
    unsigned short reclen;
    unsigned char type;
    char name[];
};

enum { ListBufferSize = 4 << 20, TypeUnknown = 0, TypeRegular = 8 };

struct names {
    char **items;
    size_t count;
    size_t capacity;
};

static void *checked(void *p)
{
    if (!p) {
        fputs("ref_rename_loop: out of memory\n", stderr);
        exit(1);
    }
    return p;
}

static int is_regular(int folder, const struct entry64 *e)
{
    if (e->type != TypeUnknown)
        return e->type == TypeRegular;
    struct stat st;
    return fstatat(folder, e->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

/* The names of the folder's regular files, in the order the folder lists them. */
static struct names list_folder(int folder)
{
    struct names list = {0};
    char *buffer = checked(malloc(ListBufferSize));
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, buffer, ListBufferSize);
        if (got < 0) {
            perror("ref_rename_loop: getdents64");
            exit(1);
        }
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            const struct entry64 *e = (const struct entry64 *)(buffer + at);
            at += e->reclen;
            if (!is_regular(folder, e))
                continue;
            if (list.count == list.capacity) {
                list.capacity = list.capacity ? list.capacity * 2 : 1024;
                list.items = checked(realloc(list.items, list.capacity * sizeof *list.items));
            }
            list.items[list.count++] = checked(strdup(e->name));
        }
    }
    free(buffer);
    return list;
}

static const char *folder_path;

static int rename_one(int folder, const char *from, const char *to)
{
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) != 0) {
        fprintf(stderr, "ref_rename_loop: %s/%s -> %s/%s: %s\n", folder_path, from, folder_path, to, strerror(errno));
        return 1;
    }
    fprintf(stdout, "%s/%s -> %s/%s\n", folder_path, from, folder_path, to);
    return 0;
}

static int remove_spaces(int folder, const struct names *list)
{
    int failed = 0;
    char target[256];
    for (size_t i = 0; i < list->count; ++i) {
        const char *name = list->items[i];
        if (!strchr(name, ' '))
            continue;
        size_t n = 0;
        for (const char *c = name; *c; ++c)
            if (*c != ' ')
                target[n++] = *c;
        target[n] = '\0';
        if (n > 0)
            failed |= rename_one(folder, name, target);
    }
    return failed;
}

/* The number of a name "fileNNNNNN.txt" with exactly six digits, or -1. */
static long shift_number(const char *name)
{
    if (strlen(name) != 14 || memcmp(name, "file", 4) != 0 || strcmp(name + 10, ".txt") != 0)
        return -1;
    long value = 0;
    for (int i = 4; i < 10; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

static int descending(const void *a, const void *b)
{
    const long x = *(const long *)a;
    const long y = *(const long *)b;
    return (x < y) - (x > y);
}

static int shift(int folder, const struct names *list)
{
    long *numbers = checked(malloc((list->count + 1) * sizeof *numbers));
    size_t count = 0;
    for (size_t i = 0; i < list->count; ++i) {
        const long number = shift_number(list->items[i]);
        if (number >= 0)
            numbers[count++] = number;
    }
    /* Highest first: each name's successor is already gone when it is renamed. */
    qsort(numbers, count, sizeof *numbers, descending);
    int failed = 0;
    char from[32];
    char to[32];
    for (size_t i = 0; i < count; ++i) {
        snprintf(from, sizeof from, "file%06ld.txt", numbers[i]);
        snprintf(to, sizeof to, "file%06ld.txt", numbers[i] + 1);
        failed |= rename_one(folder, from, to);
    }
    free(numbers);
    return failed;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[2], "remove-spaces") != 0 && strcmp(argv[2], "shift") != 0)) {
        fputs("usage: ref_rename_loop FOLDER remove-spaces|shift\n", stderr);
        return 2;
    }
    folder_path = argv[1];
    const int folder = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        perror("ref_rename_loop: open");
        return 1;
    }
    const struct names list = list_folder(folder);
    const int failed = strcmp(argv[2], "shift") == 0 ? shift(folder, &list) : remove_spaces(folder, &list);
    if (fflush(stdout) != 0) {
        perror("ref_rename_loop: standard output");
        return 1;
    }
    return failed;
}

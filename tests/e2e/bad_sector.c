/* A disk with bad sectors, for the end-to-end runs: a FUSE file system that
   passes a folder through, but fails with an I/O error every read of a
   chosen file that reaches a chosen byte, as a USB stick's bad sector does.
   Reads are passed on as the program makes them (direct I/O), so that a
   read before the bad byte succeeds and the copy stops short there.
     bad_sector FOLDER NAME=OFFSET[,NAME=OFFSET...] MOUNTPOINT -f [FUSE options]
   NAME is a file's name in any folder of it. Run as root. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#define MAX_BAD 16

static char Folder[PATH_MAX];
static struct {
  char name[NAME_MAX + 1];
  off_t offset;
} Bad[MAX_BAD];
static int BadCount;

/* The path in the folder passed through. */
static const char *Real(const char *path, char *real) {
  snprintf(real, PATH_MAX, "%s%s", Folder, path);
  return real;
}

static int Result(int status) { return status < 0 ? -errno : status; }

static int Getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  char real[PATH_MAX];
  return Result(fi != NULL ? fstat(fi->fh, st) : lstat(Real(path, real), st));
}

static int Readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  char real[PATH_MAX];
  (void)offset, (void)fi, (void)flags;
  DIR *dir = opendir(Real(path, real));
  if (dir == NULL) return -errno;
  for (struct dirent *entry; (entry = readdir(dir)) != NULL;) fill(buffer, entry->d_name, NULL, 0, 0);
  closedir(dir);
  return 0;
}

static int Open(const char *path, struct fuse_file_info *fi) {
  char real[PATH_MAX];
  const int fd = open(Real(path, real), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = fd;
  fi->direct_io = 1;
  return 0;
}

static int Create(const char *path, mode_t mode, struct fuse_file_info *fi) {
  char real[PATH_MAX];
  const int fd = open(Real(path, real), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = fd;
  fi->direct_io = 1;
  return 0;
}

/* A read that reaches a bad byte of its file fails whole. */
static int Read(const char *path, char *buffer, size_t size, off_t offset,
                struct fuse_file_info *fi) {
  const char *name = strrchr(path, '/') + 1;
  for (int i = 0; i < BadCount; ++i)
    if (strcmp(name, Bad[i].name) == 0 && Bad[i].offset >= offset &&
        Bad[i].offset < offset + (off_t)size)
      return -EIO;
  return Result(pread(fi->fh, buffer, size, offset));
}

static int Write(const char *path, const char *buffer, size_t size, off_t offset,
                 struct fuse_file_info *fi) {
  (void)path;
  return Result(pwrite(fi->fh, buffer, size, offset));
}

static int Release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  return Result(close(fi->fh));
}

static int Fsync(const char *path, int dataOnly, struct fuse_file_info *fi) {
  (void)path;
  return Result(dataOnly ? fdatasync(fi->fh) : fsync(fi->fh));
}

static int Unlink(const char *path) {
  char real[PATH_MAX];
  return Result(unlink(Real(path, real)));
}

static int Mkdir(const char *path, mode_t mode) {
  char real[PATH_MAX];
  return Result(mkdir(Real(path, real), mode));
}

static int Rmdir(const char *path) {
  char real[PATH_MAX];
  return Result(rmdir(Real(path, real)));
}

static int Rename(const char *from, const char *to, unsigned int flags) {
  char realFrom[PATH_MAX], realTo[PATH_MAX];
  return Result(renameat2(AT_FDCWD, Real(from, realFrom), AT_FDCWD, Real(to, realTo), flags));
}

static int Chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
  char real[PATH_MAX];
  return Result(fi != NULL ? fchmod(fi->fh, mode) : chmod(Real(path, real), mode));
}

static int Truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  char real[PATH_MAX];
  return Result(fi != NULL ? ftruncate(fi->fh, size) : truncate(Real(path, real), size));
}

static int Utimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi) {
  char real[PATH_MAX];
  return Result(fi != NULL ? futimens(fi->fh, times)
                           : utimensat(AT_FDCWD, Real(path, real), times, AT_SYMLINK_NOFOLLOW));
}

static int Statfs(const char *path, struct statvfs *st) {
  char real[PATH_MAX];
  return Result(statvfs(Real(path, real), st));
}

static int Setxattr(const char *path, const char *name, const char *value, size_t size,
                    int flags) {
  char real[PATH_MAX];
  return Result(lsetxattr(Real(path, real), name, value, size, flags));
}

static int Getxattr(const char *path, const char *name, char *value, size_t size) {
  char real[PATH_MAX];
  return Result((int)lgetxattr(Real(path, real), name, value, size));
}

static const struct fuse_operations Operations = {
    .getattr = Getattr,   .readdir = Readdir,   .open = Open,       .create = Create,
    .read = Read,         .write = Write,       .release = Release, .fsync = Fsync,
    .unlink = Unlink,     .mkdir = Mkdir,       .rmdir = Rmdir,     .rename = Rename,
    .chmod = Chmod,       .truncate = Truncate, .utimens = Utimens, .statfs = Statfs,
    .setxattr = Setxattr, .getxattr = Getxattr,
};

int main(int argc, char **argv) {
  if (argc < 4 || realpath(argv[1], Folder) == NULL) {
    fprintf(stderr, "usage: bad_sector FOLDER NAME=OFFSET[,...] MOUNTPOINT [FUSE options]\n");
    return 2;
  }
  for (char *rule = strtok(argv[2], ","); rule != NULL && BadCount < MAX_BAD;
       rule = strtok(NULL, ",")) {
    char *equals = strchr(rule, '=');
    if (equals == NULL || equals - rule > NAME_MAX) return 2;
    memcpy(Bad[BadCount].name, rule, (size_t)(equals - rule));
    Bad[BadCount++].offset = strtoll(equals + 1, NULL, 10);
  }
  argv[2] = argv[0];
  return fuse_main(argc - 2, argv + 2, &Operations, NULL);
}

#pragma once
// Makes this process's file systems behave like those without unnamed files
// (NFS, CIFS, FAT and other file systems that refuse O_TMPFILE) for as long
// as the object lives, so that a staged file is written under its ".part"
// name. It replaces the C library's open within the test program.

namespace vantorel_test {

class UnnamedFilesRefused {
 public:
  // open(2) with O_TMPFILE answers EOPNOTSUPP.
  UnnamedFilesRefused();
  ~UnnamedFilesRefused();
  UnnamedFilesRefused(const UnnamedFilesRefused&) = delete;
  UnnamedFilesRefused& operator=(const UnnamedFilesRefused&) = delete;
};

}  // namespace vantorel_test

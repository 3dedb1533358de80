#pragma once
// Small helpers shared by the codec's tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/types.h"

namespace mmstest {

// "84 1B B3" and the like; blanks are ignored. Quoted runs ("abc") are taken
// as their bytes, so goldens can mix codes and texts.
std::vector<BYTE> Bytes(std::string_view hex);
std::vector<BYTE> ReadFile(const std::string& path);
std::string Hex(const std::vector<BYTE>& bytes);

// Runs a program found on PATH with its own argument vector (no shell), feeds
// nothing, and captures its standard output and standard error. Returns the
// exit status, or -1 when it could not be started.
int RunProgram(const std::vector<std::string>& argv, std::string& output);

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace mmstest

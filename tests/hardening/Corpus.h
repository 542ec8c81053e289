// BMP Suite as the hardening tests see it: its folder and its files.
#pragma once
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace corpus {

// The corpus folder, fixed when the tests are configured.
inline const std::filesystem::path kDir = VOLAMO_BMPSUITE_DIR;

// g/ must be read correctly; q/ may be read or refused; b/ must be refused
// or read harmlessly.
constexpr const char* kFolders[] = {"g", "q", "b"};

// "folder/name.bmp" of every corpus file, sorted; empty when the corpus is
// missing (CorpusFolder.IsPresent says so).
inline std::vector<std::string> files() {
  std::vector<std::string> found;
  for (const char* folder : kFolders) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(kDir / folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() == ".bmp")
        found.push_back(std::string(folder) + "/" + it->path().filename().string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A test name from "folder/name.bmp": "folder_name".
inline std::string test_name(const std::string& file) {
  std::string name = file.substr(0, file.size() - 4);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace corpus

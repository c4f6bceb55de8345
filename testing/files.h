// Whole-file helpers for tests. Failures throw, so a test never goes on with
// a file it believes it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

std::string ReadFile(const std::string& path);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// Makes the directory and its parents (mode 0755); existing ones are fine.
void MakeDirectories(const std::string& path);
bool Exists(const std::string& path);  // without following a final link
uint64_t FileSize(const std::string& path);

}  // namespace testing_support

#include "app/settings_password.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "app/settings_text.h"

namespace tarvelo {
namespace {

constexpr std::string_view kSection = "postgres";
constexpr std::string_view kBlanks = " \t";

std::string_view without_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The name of the section a line opens, as the reader takes it; nullopt for another line.
std::optional<std::string_view> section_of(std::string_view line) {
  line = without_blanks(line);
  if (!line.starts_with('[') || line.find(']') == std::string_view::npos) return std::nullopt;
  return without_blanks(line.substr(1, line.find(']') - 1));
}

// Whether the line gives a value to one of the keys of the password.
bool gives_password(std::string_view line) {
  line = without_blanks(line);
  const std::size_t equals = line.find('=');
  if (line.empty() || line.front() == ';' || line.front() == '#' ||
      equals == std::string_view::npos) {
    return false;
  }
  const std::string_view key = without_blanks(line.substr(0, equals));
  return key == "password" || key == "password_protected";
}

// text (UTF-8 or single bytes) with the line of the protected password right after the first
// [postgres] line, or in a section of its own at the end, and no other line of the password.
std::string edited(std::string_view text, std::string_view protected_text) {
  const std::string end = text.find("\r\n") != std::string_view::npos ? "\r\n"
                          : text.find('\n') != std::string_view::npos ? "\n"
                                                                      : "\r\n";
  const std::string kept = "password_protected=" + std::string(protected_text) + end;
  std::string out;
  bool in_section = false;
  bool placed = false;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t next = std::min(text.find('\n', begin), text.size() - 1) + 1;
    const std::string_view line = text.substr(begin, next - begin);
    begin = next;
    std::string_view content = line.substr(0, line.find_first_of("\r\n"));
    if (const std::optional<std::string_view> section = section_of(content)) {
      in_section = *section == kSection;
    } else if (in_section && gives_password(content)) {
      continue;
    }
    out += line;
    if (in_section && !placed) {
      if (!line.ends_with('\n')) out += end;
      out += kept;
      placed = true;
    }
  }
  if (!placed) {
    if (!out.empty() && !out.ends_with('\n')) out += end;
    out += "[" + std::string(kSection) + "]" + end + kept;
  }
  return out;
}

}  // namespace

std::string with_protected_password(std::string_view bytes, std::string_view protected_text) {
  const std::optional<SettingsText> text = settings_text(bytes);
  if (!text) throw std::runtime_error("it cannot be read as text");
  switch (text->form) {
    case TextForm::kUtf16Le:
    case TextForm::kUtf16Be:
      return utf16_bytes(edited(text->utf8, protected_text), text->form);
    case TextForm::kUtf8Marked:
      return std::string(kUtf8Mark) + edited(bytes.substr(kUtf8Mark.size()), protected_text);
    case TextForm::kBytes:
      break;
  }
  // Lines in a code page stay the bytes they are.
  return edited(bytes, protected_text);
}

std::string settings_with_protected_password(const std::filesystem::path& path,
                                             const std::string& password, ProtectionScope scope) {
  const auto failure = [&path](const std::string& why) {
    const std::u8string name = path.u8string();
    return std::runtime_error("cannot keep the password in \"" +
                              std::string(name.begin(), name.end()) + "\": " + why);
  };
  std::string bytes;
  std::error_code unknown;  // then reading it says why
  if (std::filesystem::exists(path, unknown) || unknown) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw failure("it cannot be read");
  }
  try {
    return with_protected_password(bytes, protect_password(password, scope));
  } catch (const std::runtime_error& error) {
    throw failure(error.what());
  }
}

}  // namespace tarvelo

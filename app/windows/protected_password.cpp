#include "app/protected_password.h"

// windows.h comes before the headers that build on it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <memory>

#include "sync/file_system.h"

namespace tarvelo {
namespace {

// What the system allocated for an answer, freed by LocalFree.
struct LocalFreer {
  void operator()(BYTE* data) const { LocalFree(data); }
};
using SystemBytes = std::unique_ptr<BYTE, LocalFreer>;

[[noreturn]] void fail(const std::string& what) {
  const auto code = static_cast<int>(GetLastError());
  throw ProtectionError(what + ": " + system_text(code), code);
}

// No line breaks, so that the text is one value of the settings file.
constexpr DWORD kBase64 = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;

std::string base64_of(const DATA_BLOB& blob) {
  DWORD size = 0;  // with the terminating NUL
  if (!CryptBinaryToStringA(blob.pbData, blob.cbData, kBase64, nullptr, &size)) fail("base64");
  std::string text(size, '\0');
  if (!CryptBinaryToStringA(blob.pbData, blob.cbData, kBase64, text.data(), &size)) {
    fail("base64");
  }
  text.resize(size);  // without it
  return text;
}

std::string bytes_of_base64(const std::string& text) {
  const auto length = static_cast<DWORD>(text.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr)) {
    fail("no base64 text");
  }
  std::string bytes(size, '\0');
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr)) {
    fail("no base64 text");
  }
  bytes.resize(size);
  return bytes;
}

DATA_BLOB blob_of(std::string& bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

}  // namespace

std::string protect_password(const std::string& password, ProtectionScope scope) {
  std::string clear = password;
  DATA_BLOB in = blob_of(clear);
  DATA_BLOB out{};
  const DWORD flags = CRYPTPROTECT_UI_FORBIDDEN |
                      (scope == ProtectionScope::kMachine ? CRYPTPROTECT_LOCAL_MACHINE : 0);
  const BOOL done = CryptProtectData(&in, L"TarveloMFD", nullptr, nullptr, nullptr, flags, &out);
  SecureZeroMemory(clear.data(), clear.size());
  if (!done) fail("CryptProtectData");
  const SystemBytes owned(out.pbData);
  return base64_of(out);
}

std::string unprotect_password(const std::string& text) {
  std::string bytes = bytes_of_base64(text);
  DATA_BLOB in = blob_of(bytes);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    fail("CryptUnprotectData");
  }
  const SystemBytes owned(out.pbData);
  std::string password(reinterpret_cast<const char*>(out.pbData), out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  return password;
}

}  // namespace tarvelo

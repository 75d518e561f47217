#pragma once
// Writing whole byte strings to file descriptors.

#include <string_view>

// Writes all of `bytes` to `fd`, going on after interruptions and partial writes. Returns false
// when writing failed; some of the bytes may have been written then.
bool WriteAll(int fd, std::string_view bytes);

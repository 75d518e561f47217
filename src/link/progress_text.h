#pragma once
// The words that show a transfer's progress, for the message pane (or any other front end).
// Made only when the pane is refreshed, never per frame.

#include <chrono>
#include <cstdint>
#include <string>

// "Sending NAME: SENT of SIZE bytes (P%, R MB/s)": NAME is the path's last component, P the
// whole percent sent (100 for an empty file), R the mean rate since `elapsed` began, in
// decimal megabytes (kB/s below one megabyte a second).
std::string SendProgressText(const std::string& path, std::uint64_t sent, std::uint64_t size,
                             std::chrono::steady_clock::duration elapsed);

// "Receiving NAME: WRITTEN bytes".
std::string ReceiveProgressText(const std::string& path, std::uint64_t written);
// "Received WRITTEN bytes into NAME".
std::string ReceivedText(const std::string& path, std::uint64_t written);
// What the pane says while the device sends a file and no receive file is chosen.
std::string NoReceiveFileText();

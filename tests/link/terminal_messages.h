#pragma once
// What the document says in the terminal, byte for byte, as the user reads it. The texts are
// written out here instead of being taken from the code, so that a changed or misspelt message
// fails every test that expects it. test_messages.cpp makes the document say each one.

#include <string>

namespace msg {

inline const std::string kOpened = "\r\nUSB Opened\r\n";
inline const std::string kClosed = "\r\nUSB Closed\r\n";
inline const std::string kDisconnected = "\r\nUSB Disconnected\r\n";
inline const std::string kTooLong = "\r\nLength of received data is too long\r\n";
inline const std::string kTransferFailed = "\r\nUSB File Transfer Failed\r\n";
inline const std::string kFileOpenFailed = "\r\nUSB File Open Failed\r\n";
inline const std::string kMalformed = "\r\nUSB Received Malformed Data\r\n";
inline const std::string kFileWriteFailed = "\r\nUSB File Write Failed\r\n";
inline const std::string kAccessDenied =
    "\r\nUSB Access Denied: see DEVICE PERMISSIONS in \"man krdtlusb\"\r\n";
inline const std::string kLineTooLong = "\r\nUSB Line Too Long\r\n";
inline const std::string kReceiverFailed = "\r\nUSB Receiver Start Failed\r\n";

// "\r\nUSB Sent only N bytes of data\r\n" for a short send of `sent` bytes.
inline std::string SentOnly(int sent) {
    return "\r\nUSB Sent only " + std::to_string(sent) + " bytes of data\r\n";
}

}  // namespace msg

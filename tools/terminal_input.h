#pragma once

#include <QByteArray>

#include <atomic>

// Reading secrets and answers from a descriptor or the terminal, so that
// Ctrl-C always ends a wait.
enum class ReadOutcome { Done, Failed, Interrupted };

// Reads up to a little more than the longest passphrase, stopping after the first line break
// when asked to. Waits in poll() so that Ctrl-C ends the wait.
ReadOutcome readBytes(int fd, bool stopAtLineBreak, const std::atomic<bool> &interrupted, QByteArray &out);

// One trailing "\n" or "\r\n" is not part of what was typed.
void chopLineBreak(QByteArray &bytes);

// One line typed on the terminal after prompt, without its line break;
// hidden switches echo off while it is typed.
ReadOutcome promptLine(const char *prompt, bool hidden, const std::atomic<bool> &interrupted, QByteArray &bytes);

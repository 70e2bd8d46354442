// The driver's two voices. The classic console (banner, report, usage, error
// and timing lines) goes to Console(): standard output, or standard error
// when the destination is standard output, so that only data reaches a pipe.
// Everything added for people (explanations, warnings, notes) goes to
// standard error, each as one line starting "vctool: ".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/errorsites.h"

std::FILE* Console();
void SetConsole(std::FILE* stream);

// The names the explanations give the source and the destination.
void SetReportFiles(const std::string& source, const std::string& destination);

// Prints "Error -- <message>, Module: vctool, Line: <line>[, Code: <code>]"
// on the console and returns 1. The code is printed as a signed 16-bit
// number; a code of 0 leaves the ", Code" part out.
int ReportError(uint16_t line, int code, const char* message);
// The same for a site, followed on standard error by its explanation: reason
// replaces its {reason} (empty: the meaning of the code), file its {file}.
int ReportError(const ErrorSite& site, int code = 0, const std::string& reason = {}, const std::string& file = {});

// The reason of a failed RIFF library call: the system's message when a
// system error came with it, else the status's meaning.
std::string VoiceReason(uint16_t status, int systemError);
// The system's error number in words; a folder where a file was wanted is
// called one.
std::string SystemReason(int error);
// The meaning of a RIFF library status in words.
std::string StatusText(uint16_t status);

// Flushes standard output. 0 while everything printed there has reached
// it; else the system's reason for the first failure (-1 when it gave
// none), kept until the next reset.
int FlushStandardOutput();

// "vctool: <text>" on standard error, after whatever the console holds.
void Warn(const std::string& text);
// The same for a note of what the tool sees; left out under --quiet.
void Note(const std::string& text);
void SetQuietNotes(bool quiet);

// True once any error line has been printed since the last reset.
bool ErrorReported();
// Forgets the lines printed so far and the run's names, and sends the
// console to standard output again (a new run in the same process).
void ResetErrorReport();

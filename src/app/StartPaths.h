#pragma once

#include "cli/CommandLine.h"

class Form1;

// The paths the program was started with go into the window's list once the event loop runs: a file as
// "Add File(s)" adds one, a folder scanned as a dropped folder is (or for the extension of --extension,
// as "Add All Files In Folder" does).
void AddStartPaths(Form1 &window, const Cli::Request &request);

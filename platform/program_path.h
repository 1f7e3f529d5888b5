#pragma once
// The full path of the running program file, whatever its length; empty when it cannot be read.
#include <string>

std::string ProgramFilePath();

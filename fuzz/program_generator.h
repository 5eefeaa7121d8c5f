// Squirrel programs made from a fuzzer's input bytes: the bytes choose among the productions of
// a grammar, so almost every input is a program that compiles and reaches the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string GenerateProgram(const uint8_t *data, size_t size);

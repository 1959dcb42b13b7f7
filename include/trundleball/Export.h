#pragma once

// Marks what the shared library exports: the public classes and nothing else, so that the
// library's own insides never clash with names of the program that links it.
#define TRUNDLEBALL_API __attribute__((visibility("default")))

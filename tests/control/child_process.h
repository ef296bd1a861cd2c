#pragma once

#include <functional>

// Runs child in a process of its own and gives its exit code: for what must not touch the test
// process (a file-size limit) or might never return (an open that blocks). A child still
// running after 20 s is ended by an alarm; a child ended by a signal gives -1 and fails the
// test with the signal's number.
int exitCodeOfChild(const std::function<int()> &child);

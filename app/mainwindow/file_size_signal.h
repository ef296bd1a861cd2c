#pragma once

// Sets SIGXFSZ aside, so that a write beyond the limit on the size of the files the program
// writes (RLIMIT_FSIZE, as a shell's ulimit or a service manager sets it) fails with EFBIG
// instead of ending the program: a call file that reaches the limit is then handled as one on a
// full disk, and keeps what fitted. Called first in main(), before any thread starts, so every
// thread the program runs inherits it. False, with the reason logged, when it could not be done.
bool ignoreFileSizeSignal();

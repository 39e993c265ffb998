// Does nothing: the start-up time of a C++ program on this machine, for
// bench/pty_measure.py to compare the program's start-up with.
int main() { return 0; }

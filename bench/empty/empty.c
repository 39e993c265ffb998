/* Does nothing: the start-up time of any program on this machine, the floor
   that bench/pty_measure.py compares the program's start-up with. */
int main(void) { return 0; }

// Only the carrier of the test programs' precompiled header.
int main() { return 0; }

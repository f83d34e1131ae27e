// An empty program, the measure of a bare process start.
int main() { return 0; }

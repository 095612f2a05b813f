// Program entry (placeholder until the run control is built).
int main() { return 0; }

/* A shared library with nothing of what its name promises. */
int nerla_empty_library;

// A program for the WinExec tests: writes its working directory, then each
// argument, one a line, to the file ECHO_ARGS_OUT names, then ends. With
// ECHO_ARGS_APPEND set it adds to the file, each start after a line "---".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* out = std::getenv("ECHO_ARGS_OUT");
  if (!out) return 1;
  const bool append = std::getenv("ECHO_ARGS_APPEND") != nullptr;
  FILE* f = std::fopen(out, append ? "a" : "w");
  if (!f) return 1;
  if (append) std::fprintf(f, "---\n");
  char cwd[4096];
  std::fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  const char* show = std::getenv("TAMROD_SHOW");
  std::fprintf(f, "show=%s\n", show ? show : "");
  std::fclose(f);
  return 0;
}

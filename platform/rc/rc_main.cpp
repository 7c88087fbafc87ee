// The resource compiler's command line:
//   tamrod_rc SCRIPT.rc -o OUT.cpp [--depfile OUT.d]
// Compiles the script (parser.h) and writes it as C++ (emit.h); the depfile
// names the script, its includes and its images for the build's
// dependencies. Exit status 1 with "file:line: reason" on standard error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "rc/emit.h"
#include "rc/parser.h"

namespace {

std::string DepEscape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool WriteFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, depfile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) output = argv[++i];
    else if (arg == "--depfile" && i + 1 < argc) depfile = argv[++i];
    else if (input.empty() && !arg.empty() && arg[0] != '-') input = arg;
    else {
      std::cerr << "usage: tamrod_rc SCRIPT.rc -o OUT.cpp [--depfile OUT.d]\n";
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::cerr << "usage: tamrod_rc SCRIPT.rc -o OUT.cpp [--depfile OUT.d]\n";
    return 2;
  }
  try {
    const rc::Script script = rc::CompileScript(input);
    if (!WriteFile(output, rc::EmitCpp(script))) {
      std::cerr << output << ": cannot write\n";
      return 1;
    }
    if (!depfile.empty()) {
      std::string deps = DepEscape(output);
      deps += ':';
      for (const auto& f : script.files_read) {
        deps += ' ';
        deps += DepEscape(f);
      }
      deps += '\n';
      if (!WriteFile(depfile, deps)) {
        std::cerr << depfile << ": cannot write\n";
        return 1;
      }
    }
  } catch (const rc::CompileError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

// The per-user registry of running instances of one executable, which gives
// WinMain its previous instance and keeps the module's window classes.
//
// Layout: <base>/tamrod/<module>/ with "lock" (held while joining, leaving
// and scanning), instances/<pid> (one file per running instance, locked by
// it for its whole life: a crashed instance's file is unlocked, so the next
// scan removes it), classes/<hex key> (one record per window class) and
// cascade (the number of the next window placed by default).
// <base> is $XDG_RUNTIME_DIR, else a private tamrod-<uid> folder in the
// temporary directory; a base that is not the user's own private folder
// turns the registry off (every instance is then the first).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/api.h"

namespace plat {

// Bytes as lower-case hex: how the registry writes names of any bytes.
TAMROD_API std::string Hex(std::string_view bytes);

class TAMROD_API Instances {
 public:
  Instances() = default;
  Instances(const Instances&) = delete;
  Instances& operator=(const Instances&) = delete;
  ~Instances() { Leave(); }

  // Registers this process as an instance of the executable at module_path;
  // answers whether another instance of it is running. The first of a new
  // generation drops the class records the last one left behind.
  bool Join(const std::string& module_path);
  void Leave();
  bool joined() const { return self_ >= 0; }
  bool OthersRunning();

  // The number of the next window placed by default (CW_USEDEFAULT), counted
  // across the instances so that each opens further along the cascade; a new
  // generation starts again at 0. Without the registry: nothing.
  std::optional<int> NextCascade();

  // Class records, by the class's key. Without the registry: nothing kept.
  void PutClass(const std::string& key, const std::string& record);
  std::optional<std::string> GetClass(const std::string& key);
  // The record of a class that another instance registers, waited for (at
  // most `ms`) while another instance runs: instances started together may
  // look for it before the first has written it. None when none runs.
  std::optional<std::string> AwaitClass(const std::string& key, int ms);
  void RemoveClass(const std::string& key);

 private:
  int CountOthers();  // with the lock held; removes the files of dead instances
  std::string ClassPath(const std::string& key) const;

  std::string dir_;  // <base>/tamrod/<module>
  std::string self_name_;
  int self_ = -1;  // this instance's locked file
};

// The process's registry entry, made on first use.
TAMROD_API Instances& TheInstances();

}  // namespace plat

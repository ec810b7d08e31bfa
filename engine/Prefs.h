#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// The persistent preferences store: int, float and string values by key, kept in one SQLite
/// file, "prefs.sqlite3" in the data folder.
///
/// - An absent key reads 0, 0.0f or "".
/// - Each key holds one value of one type; a write replaces both the value and its type. A typed
///   getter of a key stored with another type returns that getter's default (GetInt of a key set
///   by SetString reads 0); HasKey still reports the key.
/// - Each write is its own committed transaction: a crash loses at most the write in flight.
/// - Until Open succeeds, and again after Close, the store is an empty in-memory database, so
///   code that never opens a file (tests, tools) reads and writes as usual and leaves no trace.
/// - Opening, checking and repairing follow `SqliteStore`: a damaged file (or one whose table is
///   not ours) is kept aside as "prefs.sqlite3.corrupt-<n>" with one warning line naming it and
///   a fresh store holding every row that could still be read replaces it; a file that cannot
///   be used for any other reason (read-only, locked, a full disk) is left as it is and played
///   from memory: its values read as stored, writes last until Close, and one warning line says
///   that progress will not be saved.
///
/// Thread safety: main thread only. No call is synchronised.
class Prefs {
 public:
  enum class Access {
    ReadWrite,
    /// Another process owns the data folder: its values are read, the file is never written and
    /// nothing is logged here (the folder's lock says it once).
    ReadOnly,
  };

  /// Creates `dataDir` if needed and opens (or creates) its store file, closing any store open
  /// before. Values written to the in-memory store before this call are dropped. Returns false
  /// (after one line) when no file store could be opened; the store is then in memory.
  static bool Open(const std::filesystem::path& dataDir, Access access = Access::ReadWrite);
  /// Closes the file store; the store is an empty in-memory one afterwards.
  static void Close();
  /// The folder given to the last Open (also when its store runs in memory), empty after Close.
  static std::filesystem::path DataFolder();
  /// True while this process owns DataFolder(): an advisory lock on "herd.lock" there, taken
  /// by Open and kept until Close. A second process gets the store read-only (one warning)
  /// and must write nothing else into the folder. Where the file system has no locks, the
  /// process owns the folder unless Open was told ReadOnly (a browser knows its other tabs).
  static bool OwnsDataFolder();
  /// True while a file store is open.
  static bool IsOpen();
  /// The file of the open store, or empty while in memory.
  static std::filesystem::path FilePath();

  /// $HERD_DATA_DIR, else $XDG_DATA_HOME/herd (when absolute), else ~/.local/share/herd.
  static std::filesystem::path DefaultDataDir();

  static int GetInt(std::string_view key);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key);
  static void SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
};

}  // namespace engine

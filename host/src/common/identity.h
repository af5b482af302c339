#pragma once

// Fixed identity of the program: folder names, credential target and file names derive from
// these, so they must never change between releases.

namespace zelvo {

inline constexpr char const* kAppIdentifier = "com.zelvonet.desktop";
inline constexpr char const* kProductName = "Dravexel";
inline constexpr char const* kExecutableBaseName = "ZelvoDesktop";
// The release this program is: the project's version, defined by the build in one object of
// its own (app/version.cpp.in), so a build of another version differs in that object alone.
extern char const kVersion[];
inline constexpr char const* kCompanyFolderPrefix = "com.zelvonet.";

inline constexpr char const* kMainWindowLabel = "main";
inline constexpr char const* kInitialWindowTitle = "Dravex";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 800;
inline constexpr int kWindowMinWidth = 960;
inline constexpr int kWindowMinHeight = 600;

inline constexpr char const* kWindowStateFileName = ".window-state.v2.json";

} // namespace zelvo

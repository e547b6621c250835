#pragma once

// Names that must agree across the program, its helper programs and the run folder.
namespace product {

inline constexpr char kName[] = "Zelmo MTS Converter";
inline constexpr char kVersion[] = "2.1.2.367";
// The maker's web host: home page, support and both update addresses share it. Short
// enough for the about dialog's designed link labels.
inline constexpr char kHomePage[] = "https://www.zelmo-mts.example";
inline constexpr char kUpdateCheckPath[] = "/update/mts-converter.php";
inline constexpr char kDownloadPath[] = "/download/Zelmo-MTS-Converter.exe";

// Helper programs beside the main program in the run folder.
inline constexpr char kEncoderProgram[] = "encwork";
inline constexpr char kSuspendProgram[] = "holdproc";
inline constexpr char kEditProgram[] = "relayargs";
inline constexpr char kUpdaterProgram[] = "renewer";
inline constexpr char kRemoverProgram[] = "remover";

inline constexpr char kSingleInstanceKey[] = "some unique key string";
// Lets tests run several instances side by side; users never set it.
inline constexpr char kSingleInstanceKeyEnv[] = "ZELMO_INSTANCE_KEY";
inline constexpr char kInstanceMessage[] = "message from other instance.";

inline constexpr char kSettingsFile[] = "nowfolder.ini";
inline constexpr char kStyleSheetFile[] = "skin.qss";
inline constexpr char kSkinFolder[] = "skins/default/";

// The updater's scratch folder lives under the system temp folder.
inline constexpr char kUpdaterFolderName[] = "zelmoTmp";
inline constexpr char kUpdaterLeftover[] = "zelmo-video-converter";

}  // namespace product

#pragma once

#include <QString>
#include <Qt>

// Columns of the file list; 7 and 8 are hidden and carry nothing.
enum FileItemColumns {
    CheckColumn = 0,
    NameColumn = 1,
    StatusColumn = 2,
    OriginalColumn = 3,
    OutputColumn = 4,
    SizeColumn = 5,
    OutputFileColumn = 6,
    FileListColumnCount = 9,
};

// Data roles of a row. One number means different things in different columns.
namespace FileItemRoles {

// NameColumn: the job.
enum NameRole {
    EncoderArgsRole = Qt::UserRole,       // 32
    SettingIndexesRole = Qt::UserRole + 1,
    VcodecItemsRole,
    VSizeItemsRole,
    VBitrateItemsRole,
    VframeRateItemsRole,
    VaspectItemsRole,
    AcodecItemsRole,
    ASamplerateItemsRole,
    ABitrateItemsRole,
    AChannelsItemsRole,
    ProfileDetailsItemsRole,              // 43
    EditParamsRole = Qt::UserRole + 18,   // 50
    WatermarkRole,                        // 51
};

// StatusColumn: how the job ended.
enum StatusRole { StatusWordRole = Qt::UserRole + 1 };

// OriginalColumn: the file information.
enum OriginalRole {
    InputFormatRole = Qt::UserRole + 1,   // 33
    SourceSizeRole,
    SourceVideoCodecRole,
    SourceAudioCodecRole,
    SourceFrameRateRole,
    SourceBitrateRole,
    FileSizeMBRole,
    OutputFormatRole,                     // 40
    OutputSizeRole,
    OutputVideoCodecRole,
    OutputAudioCodecRole,
    OutputFrameRateRole,
    OutputVideoBitrateRole,
    EstimatedSizeMBRole,
    DurationSecondsRole,
    SourceAudioBitrateRole,
    OutputAudioBitrateRole,
    DisplayAspectRole,                    // 50
    DurationTenthsRole,                   // 51
};

}  // namespace FileItemRoles

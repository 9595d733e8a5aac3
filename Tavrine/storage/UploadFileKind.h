#pragma once
// The kind of an image to upload: its content type and size budget.

#include <cstdint>
#include <string_view>

namespace tavrine {

enum class UploadFileKind { genericImage, platformIcon, screenshot, projectIcon, messageImage, zipArchive };

std::string_view contentType(UploadFileKind kind);
std::int64_t budgetInKb(UploadFileKind kind);
bool isJpegKind(UploadFileKind kind);
bool isPngKind(UploadFileKind kind);

}  // namespace tavrine

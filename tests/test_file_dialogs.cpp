// The windows' save dialogs: the file a picture's dialog gives for what was typed and the filter chosen, and
// the formats a picture's file may have.
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

#include "comp_EP/file_dialogs.h"

namespace {

using quorvex::picture_file;
using quorvex::picture_format;

TEST(PictureDialog, ANameWithoutASuffixTakesTheChosenFilters) {
  const struct {
    const char* typed;
    const char* filter;
    const char* file;
  } casi[] = {
      {"/tmp/grafico", "PNG (*.png)", "/tmp/grafico.png"},
      {"/tmp/grafico", "SVG (*.svg)", "/tmp/grafico.svg"},
      {"/tmp/anno", "PDF (*.pdf)", "/tmp/anno.pdf"},
      // A suffix typed stays, whatever the filter: the format check then refuses the ones it cannot write.
      {"/tmp/grafico.svg", "PDF (*.pdf)", "/tmp/grafico.svg"},
      {"/tmp/grafico.jpg", "PNG (*.png)", "/tmp/grafico.jpg"},
      // A folder's dot is no suffix of the name.
      {"/tmp/v1.2/grafico", "SVG (*.svg)", "/tmp/v1.2/grafico.svg"},
      // A dialog that was cancelled gives no name, and none is made of the suffix alone.
      {"", "SVG (*.svg)", ""},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(std::string(c.typed) + " with " + c.filter);
    EXPECT_EQ(QString::fromUtf8(c.file),
              picture_file(QString::fromUtf8(c.typed), QString::fromUtf8(c.filter)));
  }
}

TEST(PictureDialog, APicturesFormatIsItsSuffixInAnyCase) {
  const struct {
    const char* file;
    std::optional<std::string> format;
  } casi[] = {
      {"a.png", "png"},        {"a.SVG", "svg"},    {"a.Pdf", "pdf"},
      {"a.jpg", std::nullopt}, {"a", std::nullopt}, {"a.png.txt", std::nullopt},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.file);
    QString error;
    EXPECT_EQ(c.format, picture_format(QString::fromUtf8(c.file), &error));
    EXPECT_EQ(
        c.format ? QString() : QStringLiteral("Cannot save %1: use a .png, .svg or .pdf file").arg(c.file),
        error);
  }
}

}  // namespace

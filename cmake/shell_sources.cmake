# The sources of quorvex-calc's shell libraries, named once: src/ builds its targets from these lists, and
# the command-line fuzz target, built without those targets, compiles the same files with its
# instrumentation. Paths are relative to src/.
set(QUORVEX_FILES_SOURCES
  files/file_write.h files/file_write.cpp
  files/standard_descriptors.h files/standard_descriptors.cpp
  files/results_out.h files/results_out.cpp
  files/design_json.h files/design_json.cpp
  files/rooms_csv.h files/rooms_csv.cpp
  files/csv_cell.h files/csv_cell.cpp
  files/text_file.h files/text_file.cpp
  files/input_file.h files/input_file.cpp
  files/file_names.h files/file_names.cpp
  files/weather.h files/weather.cpp
  files/regional.h files/regional.cpp
  files/year_out.h files/year_out.cpp
  files/year_massa_out.h files/year_massa_out.cpp
  files/massa_testi.h files/massa_testi.cpp
)
# What a run keeps for its pictures and sheets and the reproducible dates of its PDFs, in Qt Core's terms: the
# program's, which the drawing reads.
set(QUORVEX_PICTURE_DATA_SOURCES
  paint/reproducible.h paint/reproducible.cpp
  paint/ore_anno.h paint/ore_anno.cpp
  sheet/intestazione.h sheet/intestazione.cpp
)
set(QUORVEX_PAINT_SOURCES
  paint/client_area.h
  paint/qpainter_canvas.h paint/qpainter_canvas.cpp
  paint/picture.h paint/picture.cpp
  paint/palette_png.h paint/palette_png.cpp
  paint/font_warmup.h paint/font_warmup.cpp
  paint/detached_thread.h paint/detached_thread.cpp
  paint/year_pictures.h paint/year_pictures.cpp
)
set(QUORVEX_SHEET_SOURCES
  sheet/sheet.h sheet/sheet.cpp
  sheet/contenuto.h sheet/contenuto.cpp
  sheet/grafico.h sheet/grafico.cpp
)
set(QUORVEX_CALC_SOURCES
  cli/main.cpp
  cli/options.h cli/options.cpp
  cli/options_massa.h cli/options_massa.cpp
  cli/help_text.h cli/help_text.cpp
  cli/messages.h cli/messages.cpp
  cli/memory_guard.h cli/memory_guard.cpp
  cli/table_text.h cli/table_text.cpp
  cli/modes.h cli/single_run.cpp cli/rooms_mode.cpp cli/year_mode.cpp
  cli/shard.h cli/shard.cpp cli/merge_mode.cpp
  cli/pictures.h cli/pictures.cpp
)
# The pictures' module's table (built with paint/ and sheet/ into quorvex-pictures.so), and how quorvex-calc
# reaches it: loaded from its file, or linked in (the fuzz target, which links the drawing itself).
set(QUORVEX_PICTURES_SOURCES
  pictures/module.h pictures/module.cpp
)
set(QUORVEX_CALC_LOADER_SOURCES cli/pictures_loader.cpp)
set(QUORVEX_CALC_LINKED_SOURCES cli/pictures_linked.cpp)

#pragma once

#include <string>

// Checks the samples of an ESRI ASCII grid before GDAL reads it. GDAL's reader turns a
// word, "nan" or a number beyond the floats into a height without a word (0, or the
// largest float); a terrain made so holds ground that the file never had. Every word after
// the header (ncols, nrows, xllcorner or xllcenter, yllcorner or yllcenter, cellsize or
// dx and dy, nodata_value) must be a decimal number within the range of floats. Throws
// ConvertError naming the file, the row and column (from 0, row 0 the first written)
// and the word.
void checkAsciiGridSamples(const std::string& path);

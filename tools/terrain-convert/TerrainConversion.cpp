/*
 * Takes one terrain from its file to floats as a single chain in double: read, order, move if
 * asked, round. Each stage changes or reads the same faces vector, and rounding comes last, so the
 * move is worked out from unrounded corners.
 */
#include "TerrainConversion.h"

#include "ObjImport.h"
#include "PatchOrder.h"
#include "TerrainFiles.h"
#include "TerrainRounding.h"

ConvertedTerrain convertTerrain(const ConversionRequest& request, std::ostream& err) {
    std::vector<SourceFace> faces;
    if (isMeshFileFormat(request.input)) {
        faces = readMeshFileFaces(request.input);
    } else if (isObjFile(request.input)) {
        // Tested before isMeshFile, so a path that both tests accept is read by importObj.
        faces = importObj(request.input, request.mesh, err);
    } else if (isMeshFile(request.input)) {
        faces = importMesh(request.input, request.mesh, err);
    } else {
        faces = importHeightMap(request.input, request.heightMap, err);
    }
    orderIntoPatches(faces);
    ConvertedTerrain converted;
    if (request.centre) {
        converted.move = centringMove(faces);
        moveTerrain(faces, converted.move);
    }
    // The advice follows the request: a terrain already centred cannot be helped by centring it.
    converted.faces = roundToFloats(
        faces, request.input,
        request.centre ? RoundingAdvice::tooWide : RoundingAdvice::giveCentre);
    return converted;
}

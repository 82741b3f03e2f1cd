#pragma once
// The full-screen movie player of the shell. Linux has no such system player, so this
// layer records what was asked (path or address, background colour, control and scaling
// modes) for the shell and the tests to read; nothing is decoded or shown.
#include <cstdint>
#include <string>
#include <vector>

struct FullScreenMovieRequest
{
    std::string path;  // a URL when it holds "://", else a file path
    bool isURL = false;
    uint8_t background[4] = {0, 0, 0, 255};  // RGBA
    int controlMode = 0;
    int scalingMode = 0;
};

namespace FullScreenMovie
{
// Records a request to play a movie; true, as the system player accepts every request.
bool Play(const FullScreenMovieRequest& request);
// The requests recorded so far, oldest first, and their removal.
const std::vector<FullScreenMovieRequest>& GetRecordedRequests();
void ClearRecordedRequests();
}

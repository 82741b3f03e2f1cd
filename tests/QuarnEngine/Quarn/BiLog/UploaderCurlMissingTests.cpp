// Without libcurl, the uploader's requests fail as unanswered ones do (status 0), so the
// entry goes back to the queue for a later try.
#include <gtest/gtest.h>

#include "QuarnEngine/Quarn/BiLog/BilogUploader.h"
#include "platform/http/CurlLibrary.h"

TEST(UploaderWithoutCurl, RequestFailsWithoutAnAnswer)
{
    CurlLibraryNameForTesting("libmovra-no-such-curl.so.9");
    // The next test of the process loads the real library again.
    struct Restore
    {
        ~Restore() { CurlLibraryNameForTesting(nullptr); }
    } restore;
    PV::CurlHttpGetter getter;
    long status = -1;
    std::string response;
    EXPECT_FALSE(getter.Get("http://127.0.0.1:1/log?x=1", 1, &status, &response));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(response, "(null)");
    EXPECT_NE(CurlLoadError().find("cannot load libmovra-no-such-curl.so.9: "), std::string::npos);
}

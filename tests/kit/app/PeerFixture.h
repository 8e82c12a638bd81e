// Starts the test peer in a private runtime directory and waits until it
// serves its signature. The peer is stopped by its exact pid.
#pragma once

#include "TestPeer.h"
#include "TestSupport.h"

#include <Messenger.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

class PeerFixture : public ::testing::Test {
protected:
    void SetUp() override { StartPeer(); }

    // Each start writes to its own file, so "ready" is this start's.
    void StartPeer()
    {
        std::string out = fOutput.File("peer" + std::to_string(++fStarts) + ".out");
        fPeerOut = out;
        testsupport::SpawnOptions options;
        options.stdoutPath = out;
        fPeer = testsupport::ChildProcess({ QUORVANT_TEST_PEER, kPeerSignature }, options);
        ASSERT_TRUE(fPeer.Started());
        ASSERT_TRUE(testsupport::WaitUntil(
            [&out] { return testsupport::ReadFile(out).find("ready") != std::string::npos; },
            std::chrono::seconds(10)))
            << "the peer did not start";
    }

    // Waits until the peer has begun handling `count` kPeerSlow requests.
    bool WaitForSlowRequests(size_t count)
    {
        return testsupport::WaitUntil(
            [&] {
                std::string out = testsupport::ReadFile(fPeerOut);
                size_t seen = 0;
                for (size_t at = out.find("slow"); at != std::string::npos;
                     at = out.find("slow", at + 1))
                    seen++;
                return seen >= count;
            },
            std::chrono::seconds(10));
    }

    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fOutput;
    int fStarts = 0;
    std::string fPeerOut;
    testsupport::ChildProcess fPeer;
};

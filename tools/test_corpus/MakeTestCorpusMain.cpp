// Makes the corpus before the tests that read it start, as a CTest test of its
// own (the fixture "test_corpus") with a time limit of its own. Made inside the
// first test case that asked for it, the corpus's two hundred runs of DCMTK's
// and GDCM's converters counted against that case's shard, and a busy machine
// pushed the shard past its limit. Test programs run by hand still make it
// when it is missing.

#include "TestCorpus.h"

#include <iostream>

int main()
{
    std::string error;
    const std::vector<testcorpus::CorpusFile> files = testcorpus::Files(error);
    if (files.empty()) {
        std::cerr << "make_test_corpus: " << error << '\n';
        return 1;
    }
    std::cout << "make_test_corpus: " << files.size() << " files ready\n";
    return 0;
}

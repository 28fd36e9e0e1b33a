// Writes the review page for a page data file, for the browser test and
// for working on the page by hand:
//
//   write_review_page DATA.json OUT.html
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "dupreview/review_page.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_review_page DATA.json OUT.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "write_review_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string data((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << bbs::ReviewPage(data);
  out.close();
  if (!out) {
    std::cerr << "write_review_page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

#pragma once

#include <memory>
#include <string>
#include <vector>

namespace nembrix {

// The folder that holds one new set's temporary captures ("temp_1.jpg", "temp_2.jpg", up to
// "temp_5.jpg" for a set of five, "temp_back.jpg") inside the documents directory, named
// "captures-XXXXXX" and private to the set that made it: two programs saving sets in one documents
// directory never touch each other's captures. The owner holds an advisory lock on the folder for
// as long as this object lives, so a folder nobody holds is a set whose program ended before it was
// saved or discarded.
class CaptureFolder {
  public:
    static constexpr const char* kPrefix = "captures-";

    // A new, empty folder in `documentsDirectory`, locked; null (errno telling why) when it cannot
    // be made.
    static std::unique_ptr<CaptureFolder> create(const std::string& documentsDirectory);
    // Takes over a folder whose owner is gone; null when another program still holds it (or it
    // is not a capture folder).
    static std::unique_ptr<CaptureFolder> adopt(const std::string& path);
    // The capture folders in `documentsDirectory` that no running program holds, sorted by path.
    static std::vector<std::string> abandoned(const std::string& documentsDirectory);

    ~CaptureFolder();
    CaptureFolder(const CaptureFolder&) = delete;
    CaptureFolder& operator=(const CaptureFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Deletes the folder with everything in it; the lock goes with it.
    void remove();

  private:
    CaptureFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

}  // namespace nembrix

/*
 * Provides in-memory surfaces and the Pictor that draws on them. The supplier checks the requested
 * size and creates a surface in scaled pixels; a Pictor registers itself on its surface for as
 * long as it lives, so the surface must outlive it. Two atomic counters follow the live surfaces
 * and Pictors, for the test controls to read.
 */
#include "vyrui/pictor.h"

#include "TestAccess.h"

#include <atomic>

#include "vyrcore/debug.h"

namespace vyrui::pictor
{
namespace
{
std::atomic<int> sLiveSurfaces{0};
std::atomic<int> sLivePictors{0};
} // namespace

SurfaceInterface::~SurfaceInterface()
{
    VYR_ASSERT_MSG(mBoundPictors == 0, "a surface is destroyed while a Pictor draws on it");
}

// Both sides are widened before the multiplication, so the pixel count is not computed in int.
MemorySurface::MemorySurface(int inWidth, int inHeight)
    : mWidth(inWidth), mHeight(inHeight),
      mPixels(static_cast<std::size_t>(inWidth) * static_cast<std::size_t>(inHeight))
{
    ++sLiveSurfaces;
}

MemorySurface::~MemorySurface()
{
    --sLiveSurfaces;
}

void MemorySurface::Fill(const ColorRGBA& inColor)
{
    for (ColorRGBA& pixel : mPixels)
        pixel = inColor;
}

ColorRGBA MemorySurface::GetPixel(int inX, int inY) const
{
    // A point outside the surface reads as a default colour. Inside, pixels lie row by row: in a
    // surface 4 wide, x 2 and y 1 is index 6.
    if (inX < 0 || inY < 0 || inX >= mWidth || inY >= mHeight)
        return {};
    return mPixels[static_cast<std::size_t>(inY) * static_cast<std::size_t>(mWidth) +
                   static_cast<std::size_t>(inX)];
}

SurfaceInterface* MemorySupplier::NewOffscreenSurface(int inWidth, int inHeight, int inScale)
{
    // A side or scale below 1 gives null. Otherwise 100 by 50 at scale 2 becomes a surface of 200
    // by 100.
    if (inWidth < 1 || inHeight < 1 || inScale < 1)
        return nullptr;
    // Computed in 64 bits and checked step by step, so no product can overflow.
    const long long width = static_cast<long long>(inWidth) * inScale;
    const long long height = static_cast<long long>(inHeight) * inScale;
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
        return nullptr;
    return new MemorySurface(static_cast<int>(width), static_cast<int>(height));
}

Pictor::Pictor(SupplierInterface* inSupplier, SurfaceInterface* inSurface)
    : mSupplier(inSupplier), mSurface(inSurface)
{
    VYR_ASSERT(inSurface != nullptr);
    // Balanced by the destructor; the surface asserts that this count is back to zero when it is
    // destroyed.
    if (mSurface != nullptr)
        ++mSurface->mBoundPictors;
    ++sLivePictors;
}

Pictor::~Pictor()
{
    if (mSurface != nullptr)
        --mSurface->mBoundPictors;
    --sLivePictors;
}

void Pictor::Clear(const ColorRGBA& inColor)
{
    if (mSurface != nullptr)
        mSurface->Fill(inColor);
}
} // namespace vyrui::pictor

namespace vyrui::detail
{
int LiveSurfaceCount()
{
    return pictor::sLiveSurfaces.load();
}
int LivePictorCount()
{
    return pictor::sLivePictors.load();
}
} // namespace vyrui::detail

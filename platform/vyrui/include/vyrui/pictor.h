// Drawing: colours, off-screen surfaces, the suppliers that make them, and the Pictor, the
// drawing context bound to one surface.
//
// A supplier belongs to a window and makes off-screen surfaces on request; the caller owns what
// it gets. A Pictor draws on a surface and owns neither the surface nor the supplier: it must be
// destroyed before its surface (a surface destroyed while a Pictor is bound to it is reported
// with a debug assertion). Nothing here takes a lock; use each object from one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace vyrui::pictor
{
// An 8-bit-per-channel colour with straight (not premultiplied) alpha.
struct ColorRGBA
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    friend bool operator==(const ColorRGBA&, const ColorRGBA&) = default;
};

class Pictor;

// A surface to draw on, measured in pixels.
class SurfaceInterface
{
public:
    SurfaceInterface() = default;
    SurfaceInterface(const SurfaceInterface&) = delete;
    SurfaceInterface& operator=(const SurfaceInterface&) = delete;
    // Reports a debug assertion when a Pictor is still bound to the surface.
    virtual ~SurfaceInterface();

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Sets every pixel to inColor.
    virtual void Fill(const ColorRGBA& inColor) = 0;
    // The pixel at (inX, inY); transparent black outside the surface.
    virtual ColorRGBA GetPixel(int inX, int inY) const = 0;

    // How many Pictors are bound to the surface now.
    int BoundPictorCount() const { return mBoundPictors; }

private:
    friend class Pictor;
    int mBoundPictors = 0;
};

// Makes off-screen surfaces.
class SupplierInterface
{
public:
    SupplierInterface() = default;
    SupplierInterface(const SupplierInterface&) = delete;
    SupplierInterface& operator=(const SupplierInterface&) = delete;
    virtual ~SupplierInterface() = default;

    // A new surface of inWidth x inHeight points at inScale pixels per point, owned by the
    // caller, or null when none can be made (a value below 1, or a surface too large).
    virtual SurfaceInterface* NewOffscreenSurface(int inWidth, int inHeight, int inScale) = 0;
};

// A surface held in memory: a buffer of width x height pixels, all transparent at first.
class MemorySurface final : public SurfaceInterface
{
public:
    MemorySurface(int inWidth, int inHeight);
    ~MemorySurface() override;

    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    void Fill(const ColorRGBA& inColor) override;
    ColorRGBA GetPixel(int inX, int inY) const override;

private:
    int mWidth;
    int mHeight;
    std::vector<ColorRGBA> mPixels;
};

// The supplier of windows drawn in memory: makes MemorySurfaces of at most kMaxPixels pixels.
class MemorySupplier final : public SupplierInterface
{
public:
    static constexpr long long kMaxPixels = 64LL * 1024 * 1024;

    SurfaceInterface* NewOffscreenSurface(int inWidth, int inHeight, int inScale) override;
};

// A drawing context bound to one surface, made with the supplier the surface came from.
class Pictor
{
public:
    // Binds the Pictor to inSurface (which must not be null) until the Pictor is destroyed.
    Pictor(SupplierInterface* inSupplier, SurfaceInterface* inSurface);
    Pictor(const Pictor&) = delete;
    Pictor& operator=(const Pictor&) = delete;
    virtual ~Pictor();

    SupplierInterface* GetSupplier() const { return mSupplier; }
    SurfaceInterface* GetSurface() const { return mSurface; }

    // Paints the whole surface with inColor.
    void Clear(const ColorRGBA& inColor);

private:
    SupplierInterface* mSupplier;
    SurfaceInterface* mSurface;
};
} // namespace vyrui::pictor

#pragma GCC visibility pop

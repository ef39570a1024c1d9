// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the layer
// bucket, pen 19, which floods a region of the target layer by colour tolerance when its touch
// ends, with its borders taken from the current layer, the composite or the bucket source.

public:
// The bucket's border sources.
static constexpr uint8_t kBucketSampleCurrent = 0;
static constexpr uint8_t kBucketSampleAll = 1;
static constexpr uint8_t kBucketSampleSource = 2;

// One layer-bucket fill at image coordinates (y from the top) into the target layer; `rect`
// (may be null) receives the changed rectangle in image coordinates, empty when nothing
// changed. The end of a pen-19 touch and the replay of record 58.
void doLayerBucketFill(int x, int y, eng::Rect* rect);

// 0 current layer, 1 all layers, 2 the bucket source layer.
uint8_t bucketSampleMode = kBucketSampleCurrent;
bool bucketFillGradient = false;

private:
// The border source of mode 1: the composite of every layer read back, rows as the layers'.
std::vector<unsigned char> readLayersComposite();

#include "online/download_server_coloring.h"

#include "app/shell/stand_in_scene.h"

int DownloadServerColoring::s_downloadImageId = 0;
int DownloadServerColoring::s_downloadType = 0;

eng::Scene* DownloadServerColoring::scene() {
    return StandInScene::scene(9);
}

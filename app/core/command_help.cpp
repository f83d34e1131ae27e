/*
 * Turns a command key into its status-bar text and shows it in the message panel. Most texts are
 * fixed entries of one table; the undo, shading and texture texts are chosen at the moment of the
 * call from the undo kind or a menu's check mark. The result therefore depends on when it is asked
 * for relative to the command's own changes.
 */
#include "core/command_help.h"

#include "core/app_state.h"
#include "core/cmd_status.h"
#include "core/control_set.h"

namespace {

// A null text marks a key whose text is worked out in Utl_CommandHelpText, which is not the same
// as an empty text that is returned as it stands.
struct HelpText {
    const char* key;
    const char* text;
};

// In the order keys are compared.
const HelpText kTexts[] = {
    {"Init", "新規ファイルを作成します"},
    {"Open", "ファイルを読み込みます"},
    {"ReadQv", "選択したパーツファイルの内容を現在の階層に読み込みます"},
    {"ReadDxf", "選択したＤＸＦファイルの内容を現在の階層に読み込みます"},
    {"OverWrite", "編集した内容をファイルに上書き保存しました"},
    {"Write", "編集した内容を新規ファイルに保存"},
    {"ImageWrite", "パース図の表示内容をイメージファイル(BMP)に保存"},
    {"CopyClipboard", "イメージをクリップボードにコピーしました"},
    {"Quit", "ドモラ２を終了します"},
    {"Undo", nullptr},
    {"EditMode", "形状を選択可能なモードに設定しました"},
    {"Deselect", "形状の選択状態を解除しました"},
    {"Sphere", "球体が作成されました"},
    {"Cube", "直方体が作成されました"},
    {"Cylinder", "円柱/円錐が作成されました"},
    {"Pole", "角柱/角錐が作成されました"},
    {"Ring", "輪が作成されました"},
    {"Revolve", "回転体が作成されました"},
    {"Pull", "押し出し形状が作成されました"},
    {"Sweep", "掃引体が作成されました"},
    {"Wall", "壁が作成されました"},
    {"Floor", "床／天井が作成されました"},
    {"SphereDrag", "マウスドラッグで球体の大きさを指定して下さい"},
    {"CubeDrag", "マウスドラッグで直方体の底面を指定して下さい"},
    {"CylinderDrag", "マウスドラッグで円柱/円錐の底面を指定して下さい"},
    {"PoleDrag", "マウスドラッグで角柱/角錐の底面を指定して下さい"},
    {"RingDrag", "マウスドラッグで輪の大きさを指定して下さい"},
    {"RevolveDrag", "マウスドラッグで回転体の底面を指定して下さい"},
    {"PullDrag", "マウスドラッグで押し出し形状の大きさを指定して下さい"},
    {"SweepDrag", "マウスドラッグで掃引体の大きさを指定して下さい"},
    {"WallDrag", "マウスドラッグで壁の底面を指定して下さい"},
    {"FloorDrag", "マウスドラッグで床／天井の大きさを指定して下さい"},
    {"Allocate", "形状のパラメータを設定できます"},
    {"Cut", "選択中のオブジェクトを切り取りました（「貼り付け」で貼り付け可能）"},
    {"Copy", "選択中のオブジェクトをコピーしました（「貼り付け」で貼り付け可能）"},
    {"LinkCopy", ""},
    {"Paste", "カット／コピーされたオブジェクトを貼り付けました"},
    {"SetColor", "選択中のオブジェクトの色を設定できます"},
    {"SetTexture", "選択中のオブジェクトに貼り付けるイメージを設定できます"},
    {"Anchor", "選択中のオブジェクトにVRMLアンカーを設定できます"},
    {"Inline", "選択中のオブジェクトにVRMLインラインを設定できます"},
    {"SetAttribute", "選択中のパーツの属性を設定できます"},
    {"SetObject", "選択中のパーツに関連づけできます"},
    {"ModelAction", "パーツの動きを設定できます"},
    {"ModelRoute", "パーツ動作の伝播経路を設定できます"},
    {"SensorDef", "センサーを設定できます"},
    {"AlignToGrid", "グリッドに合わせて配置するかどうかを切り換え"},
    {"AxisXY", "パース図上での移動方向をＸ－Ｙ方向に設定しました"},
    {"AxisXZ", "パース図上での移動方向をＸ－Ｚ方向に設定しました"},
    {"AxisYZ", "パース図上での移動方向をＹ－Ｚ方向に設定しました"},
    {"CreateChildParts", "現在の階層の下に新しい階層を作成します"},
    {"MoveTo", "最上層のパーツ階層に移動しました"},
    {"MoveUp", "１つ上のパーツ階層に移動しました"},
    {"MoveDown", "指定したパーツ階層に移動しました"},
    {"FrontView", "正面図を表示します"},
    {"SideView", "側面図を表示します"},
    {"TopView", "上面図を表示します"},
    {"PersView", "パース図を表示します"},
    {"AllView", "三面図を表示します"},
    {"AllView1", "三面図で全体がおさまるように拡大／縮小しました"},
    {"AllView2", "パース図で全体がおさまるように拡大／縮小しました"},
    {"TwoSideView", "２面表示に切り替えます"},
    {"ShadingMode", nullptr},
    {"TextureMode", nullptr},
    {"Scroll", "三面図上でスクロール"},
    {"ZoomIn", "三面図・パース図を拡大(ﾋﾟｯｸした点を中心／ﾄﾞﾗｯｸﾞした矩形内を表示(三面図のみ))"},
    {"ZoomOut", "三面図・パース図を縮小（ﾋﾟｯｸした点を中心）"},
    {"CameraDrag", "三面図上でカメラをマウスドラッグ"},
    {"HorzViewChange", "見ている場所を水平面上で移動"},
    {"VertViewChange", "見ている場所を垂直面上で移動"},
    {"Rotate", "見ている点を固定して周囲をまわる"},
    {"Move", "見ている方向に前進または後退"},
    {"Look", "見ている方向を変更"},
    {"Zoom", "画角を変更"},
    {"Bank", "頭の傾きを変更"},
    {"ViewRotate", "選択オブジェクトを中心に周囲をまわる"},
    {"Walk", "ウォークスルーを実行"},
    {"AviOutput", "ビデオに出力"},
    {"ColorEdit", "オブジェクトの色を設定"},
    {"PartsLevelView", "パーツ階層図を表示"},
    {"ViewEasySet", "視点パラメータを簡易指定"},
    {"ViewNumericSet", "視点パラメータを数値で設定"},
    {"Light", "光源パラメータを設定"},
    {"GeneralProperty", "描画に関する環境を設定"},
};

// The kind comes from g_undoKind, which Cmd_SyncToolbar fills and sets back to 0 at a later sync
// with no new record. Kinds without a case, 0 among them, give an empty text. Kinds 8 to 10 share
// one text, as do 12 and 13.
const char* UndoText(int16_t kind) {
    switch (kind) {
    case 1: return "カットを取り消しました";
    case 2: return "貼り付けを取り消しました";
    case 3: return "移動を取り消しました";
    case 6: return "視点変更を取り消しました";
    case 7: return "三面図変更を取り消しました";
    case 8: case 9: case 10: return "ﾃｸｽﾁｬ設定を取り消しました";
    case 11: return "削除を取り消しました";
    case 12: case 13: return "色設定を取り消しました";
    default: return "";
    }
}

// Uses find() instead of Ui()[...], so that asking does not create the control. A missing control
// counts as not checked.
bool MenuChecked(const char* name) {
    UiControl* c = Ui().find(QString::fromLatin1(name));
    return c && c->checked();
}

}  // namespace

QString Utl_CommandHelpText(const QString& key) {
    for (const HelpText& h : kTexts) {
        // The table is searched from the top and the first equal key wins, so a second entry with
        // the same key would never be reached.
        if (key != QLatin1String(h.key)) continue;
        if (h.text) return QString::fromUtf8(h.text);
        if (key == QLatin1String("Undo")) return QString::fromUtf8(UndoText(g_cmd.g_undoKind));
        // The check mark is read as the state before the switch: a checked ShadingModeMenu gives
        // the text for wireframe. The text has to be fetched before the mark is changed, or it
        // names the wrong mode.
        if (key == QLatin1String("ShadingMode"))
            return QString::fromUtf8(MenuChecked("ShadingModeMenu") ? "ワイヤフレーム表示に切り替えました"
                                                                    : "シェーディング表示に切り替えました");
        // Reached by whatever null-text key is left, at present only TextureMode. A new key with a
        // null text needs its own branch above, or it would get the texture text.
        return QString::fromUtf8(MenuChecked("TextureModeMenu") ? "テキスチャの表示をＯＦＦに切り替えました"
                                                                : "テキスチャの表示をＯＮに切り替えました");
    }
    return QString();
}

// A key without a text empties the panel, so an older message does not stay.
void Utl_ShowCommandHelp(const QString& key) { Cmd_ShowMessage(Utl_CommandHelpText(key)); }

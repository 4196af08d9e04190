// Mosaic Setup's words in the page, [Chinese, English]: the dialog's own (mosaic/mosaic_setup_texts.h),
// held to it by web_texts_test, so that the wall and the rack say the same. What the information
// line says after a request comes with the answer (info_zh, info_en).
export const MOSAIC_TEXTS = {
  caption: ['拼接设置', 'Mosaic setup'],
  fileSource: ['获取拼接数据(文件)', 'Get mosaic data(file)'],
  channelGroup: ['输出通道', 'Out Channel'],
  modeGroup: ['模式', 'Mosaic'],
  inputGroup: ['输入', 'Input'],
  outputGroup: ['输出', 'Output'],
  saving: ['保存', 'Saving'],
  colourGroup: ['颜色说明', 'Color Explain'],
  pendingLegend: ['正在输入', 'Not Saved'],
  appliedLegend: ['完成输入', 'Saved'],
  inputLegend: ['输入主窗口', 'Input_Area'],
  outputLegend: ['输出主窗口', 'Output_Area'],
  backgroundLegend: ['背景区域', 'Bg_Area'],
  info: ['信息', 'Info'],
  refresh: ['刷新', 'Refresh'],
  save: ['保存', 'Save'],
  valueEmpty: ['值不合格', 'Value is invalid'],
  valueOutOfRange: ['值越界', 'Value out  of range'],
};

// By field, in the order of the Saving buttons.
export const FIELD_LABELS = [
  ['输入水平宽度:', 'In_Hori_Width:'],
  ['输入垂直高度:', 'In_Vert_Height:'],
  ['输入水平起点:', 'In_Hori_Start:'],
  ['输入垂直起点:', 'In_Vert_Start:'],
  ['输出水平宽度:', 'Out_Hori_Width:'],
  ['输出垂直高度:', 'Out_Vert_Height:'],
  ['输出水平起点:', 'Out_Hori_Start:'],
  ['输出垂直起点:', 'Out_Vert_Start:'],
];

// The four sum rules, in the order of the limits the answer to a read gives (sum_limits).
export const SUM_RULES = [
  ['输入水平宽度+输入水平起点', 'In_Hori_Width+In_Hori_Start'],
  ['输入垂直高度+输入垂直起点', 'In_Vert_Height+In_Vert_Start'],
  ['输出水平宽度+输出水平起点', 'Out_Hori_Width+Out_Hori_Start'],
  ['输出垂直高度+输出垂直起点', 'Out_Vert_Height+Out_Vert_Start'],
];

// The page's own words, where the dialog has none.
export const PAGE_TEXTS = {
  menu: ['拼接设置', 'Mosaic setup'],
  reading: ['正在读取Out{0}…', 'Reading Out{0}…'],
  sending: ['正在发送…', 'Sending…'],
  saved: ['已保存', 'Saved in Planinfo.ini'],
  down: ['需要连接设备', 'Connect the device first'],
  less: ['减一', 'one less'],
  more: ['加一', 'one more'],
};

// ES module entry: the same functions as the CommonJS one.
import vintrel from './index.js';

export const { isValidDate, inRange } = vintrel;
export default vintrel;
